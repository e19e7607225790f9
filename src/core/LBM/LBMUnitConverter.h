/*
 * Holds three independent factors, fixed at construction or replaced together by read, and hands
 * them out unchanged.
 */
#pragma once

class UbFileInput;
class UbFileOutput;

//! Factors from lattice to physical units (length, time, mass); all 1 by default.
class LBMUnitConverter
{
public:
    LBMUnitConverter() = default;
    LBMUnitConverter(double factorLengthLbToW, double factorTimeLbToW, double factorMassLbToW);
    virtual ~LBMUnitConverter() = default;

    double getFactorLengthLbToW() const { return factorLengthLbToW; }
    double getFactorTimeLbToW() const { return factorTimeLbToW; }
    double getFactorMassLbToW() const { return factorMassLbToW; }

    virtual void write(UbFileOutput *out);
    virtual void read(UbFileInput *in);

private:
    // With 1.0 a default converter leaves lattice values as they are when multiplied; read
    // overwrites these defaults.
    double factorLengthLbToW{ 1.0 };
    double factorTimeLbToW{ 1.0 };
    double factorMassLbToW{ 1.0 };
};
