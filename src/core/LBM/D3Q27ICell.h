#pragma once

#include "LBM/D3Q27System.h"

//! The 27 distributions of the eight nodes of a cell, by corner position:
//! B/T = low/high x3, S/N = low/high x2, W/E = low/high x1.
struct D3Q27ICell final {
    LBMReal TSW[27];
    LBMReal TNW[27];
    LBMReal TNE[27];
    LBMReal TSE[27];
    LBMReal BSW[27];
    LBMReal BNW[27];
    LBMReal BNE[27];
    LBMReal BSE[27];
};
