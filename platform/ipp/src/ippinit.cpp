/*
 * Initialization entry point that does no setup and always reports success.
 */
#include "ipptypes.h"

IppStatus ippInit() { return ippStsNoErr; }
