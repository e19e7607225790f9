/*
 * Defines the two direction tables: the inverses as constants, the masks filled by a static
 * object's constructor.
 */
#include "Data/EsoTwistD3Q27System.h"

#include "LBM/D3Q27System.h"

namespace EsoTwistD3Q27System
{
// All zero until etDirInit is constructed, so static initialisers in other source files must not
// rely on it.
unsigned long etDIR[27];

const int etINVDIR[27] = { D3Q27System::W,   D3Q27System::E,   D3Q27System::S,   D3Q27System::N,   D3Q27System::B,
                           D3Q27System::T,   D3Q27System::SW,  D3Q27System::NE,  D3Q27System::NW,  D3Q27System::SE,
                           D3Q27System::BW,  D3Q27System::TE,  D3Q27System::TW,  D3Q27System::BE,  D3Q27System::BS,
                           D3Q27System::TN,  D3Q27System::TS,  D3Q27System::BN,  D3Q27System::BSW, D3Q27System::BSE,
                           D3Q27System::BNW, D3Q27System::BNE, D3Q27System::TSW, D3Q27System::TSE, D3Q27System::TNW,
                           D3Q27System::TNE, D3Q27System::ZERO };

namespace
{
struct EtDirInit {
    EtDirInit()
    {
        // Direction 0 gets 2 and direction 25 gets 67108864, which is etBSW; bit 0 stays free for
        // etZERO.
        for (int d = 0; d < 26; ++d) etDIR[d] = 1ul << (d + 1);
        etDIR[26] = etZERO;
    }
};
const EtDirInit etDirInit;
} // namespace
} // namespace EsoTwistD3Q27System
