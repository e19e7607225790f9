/*
 * Stores the three conversion factors and moves them to and from a file as plain doubles.
 */
#include "LBM/LBMUnitConverter.h"

#include "basics/utilities/UbFileInput.h"
#include "basics/utilities/UbFileOutput.h"

LBMUnitConverter::LBMUnitConverter(double length, double time, double mass)
    : factorLengthLbToW(length), factorTimeLbToW(time), factorMassLbToW(mass)
{}

void LBMUnitConverter::write(UbFileOutput *out)
{
    out->writeDouble(factorLengthLbToW);
    out->writeDouble(factorTimeLbToW);
    out->writeDouble(factorMassLbToW);
}

// Must read in the order write uses, as the values carry no labels.
void LBMUnitConverter::read(UbFileInput *in)
{
    factorLengthLbToW = in->readDouble();
    factorTimeLbToW   = in->readDouble();
    factorMassLbToW   = in->readDouble();
}
