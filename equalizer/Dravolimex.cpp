#include "Dravolimex.h"
