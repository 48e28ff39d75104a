// The recursive Gaussian's row and column passes over many lines at once.
//
// Each line (a row, or a column) goes through exactly the arithmetic of the
// literal per-line sequence: the forward recursion from the steady state of
// its first sample, the boundary step from its last three forward results,
// and the backward recursion, all in double with the samples stored as float
// between the passes. Lines are independent, so several of them ride in the
// lanes of one vector; the operations on each lane are the same IEEE
// operations in the same order, so every sample comes out bit for bit as the
// per-line sequence gives it. Columns are filtered in place, without
// transposing the plane.
#pragma once

#include "RecursiveGaussian.h"

// Row pass and column pass in place over a plane of width x height samples
// (both at least 3) whose rows are `step` bytes apart.
void RecursiveGaussianRows(float* plane, int step, int width, int height,
                           RecursiveGaussianCoefficients const& c);
void RecursiveGaussianColumns(float* plane, int step, int width, int height,
                              RecursiveGaussianCoefficients const& c);
