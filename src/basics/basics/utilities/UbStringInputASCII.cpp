/*
 * Points the inherited input at a string stream member, so the base class reads from text.
 */
#include "basics/utilities/UbStringInputASCII.h"

#include "basics/utilities/UbException.h"

UbStringInputASCII::UbStringInputASCII(const std::string &source) : UbFileInputASCII(), text(source) { input = &text; }

char UbStringInputASCII::readChar()
{
    char c = 0;
    text >> c;
    return c;
}

// Accepts just the exact words true and false.
bool UbStringInputASCII::readBool()
{
    const std::string word = readString();
    if (word == "true") return true;
    if (word == "false") return false;
    throw UbException(UB_EXARGS, "expression is not equal to 'true' or 'false' in " + filename);
}
