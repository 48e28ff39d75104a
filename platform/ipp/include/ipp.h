// Our own implementation of the Intel IPP routines the image library calls,
// with IPP's names and argument orders. One header per family of routines.
#pragma once

#include "ipptypes.h"
#include "ipp_alloc.h"
#include "ipp_copy.h"
#include "ipp_arith.h"
#include "ipp_geometry.h"
#include "ipp_filter.h"
#include "ipp_iir.h"
#include "ipp_pointwise.h"
#include "ipp_box.h"
#include "ipp_gauss_border.h"
#include "ipp_color.h"
#include "ipp_lut.h"
#include "ipp_signal.h"
