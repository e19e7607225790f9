#pragma once

// Direction bit masks of the esoteric-twist storage (mask of direction d is 1 << (d + 1)).
namespace EsoTwistD3Q27System
{
static const unsigned long etZERO = 1;
static const unsigned long etE    = 2;
static const unsigned long etW    = 4;
static const unsigned long etN    = 8;
static const unsigned long etS    = 16;
static const unsigned long etT    = 32;
static const unsigned long etB    = 64;
static const unsigned long etNE   = 128;
static const unsigned long etSW   = 256;
static const unsigned long etSE   = 512;
static const unsigned long etNW   = 1024;
static const unsigned long etTE   = 2048;
static const unsigned long etBW   = 4096;
static const unsigned long etBE   = 8192;
static const unsigned long etTW   = 16384;
static const unsigned long etTN   = 32768;
static const unsigned long etBS   = 65536;
static const unsigned long etBN   = 131072;
static const unsigned long etTS   = 262144;
static const unsigned long etTNE  = 524288;
static const unsigned long etTNW  = 1048576;
static const unsigned long etTSE  = 2097152;
static const unsigned long etTSW  = 4194304;
static const unsigned long etBNE  = 8388608;
static const unsigned long etBNW  = 16777216;
static const unsigned long etBSE  = 33554432;
static const unsigned long etBSW  = 67108864;

// masks by direction, entry 26 is etZERO; filled at static initialisation
extern unsigned long etDIR[27];
// inverse directions, 26 for the rest direction
extern const int etINVDIR[27];
} // namespace EsoTwistD3Q27System
