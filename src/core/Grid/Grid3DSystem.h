#pragma once

#include <string>

//! Block-index offsets and names of the 26 neighbour directions
//! (numbering of D3Q27System, without the rest direction).
class Grid3DSystem
{
public:
    static const int EX1[26];
    static const int EX2[26];
    static const int EX3[26];

    static std::string getDirectionString(int dir);
};
