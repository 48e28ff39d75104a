#pragma once

#include "ipptypes.h"
