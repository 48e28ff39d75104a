#include "ZoImage.h"
