#include "Grid/Grid3DSystem.h"

//                              E   W  N   S  T   B  NE  SW  SE  NW  TE  BW  BE  TW  TN  BS  BN  TS TNE TNW TSE TSW BNE
//                              BNW BSE BSW
const int Grid3DSystem::EX1[26] = { 1,  -1, 0, 0, 0, 0, 1,  -1, 1,  -1, 1,  -1, 1,
                                    -1, 0,  0, 0, 0, 1, -1, 1,  -1, 1,  -1, 1,  -1 };
const int Grid3DSystem::EX2[26] = { 0, 0, 1,  -1, 0,  0, 1, -1, -1, 1, 0, 0,  0,
                                    0, 1, -1, 1,  -1, 1, 1, -1, -1, 1, 1, -1, -1 };
const int Grid3DSystem::EX3[26] = { 0, 0, 0,  0,  1, -1, 0, 0, 0, 0,  1,  -1, -1,
                                    1, 1, -1, -1, 1, 1,  1, 1, 1, -1, -1, -1, -1 };

std::string Grid3DSystem::getDirectionString(int dir)
{
    static const char *const names[26] = { "E",   "W",   "N",   "S",   "T",   "B",   "NE",  "SW", "SE",
                                           "NW",  "TE",  "BW",  "BE",  "TW",  "TN",  "BS",  "BN", "TS",
                                           "TNE", "TNW", "TSE", "TSW", "BNE", "BNW", "BSE", "BSW" };
    if (dir < 0 || dir > 25) return "Cell3DSystem::getDrectionString(...) - unknown dir";
    return names[dir];
}
