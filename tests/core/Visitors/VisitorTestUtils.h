#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "basics/utilities/UbException.h"

//! expects f to throw a UbException whose text contains text
inline void expectThrowWith(const std::function<void()> &f, const std::string &text)
{
    try {
        f();
        ADD_FAILURE() << "no exception, expected: " << text;
    } catch (const UbException &e) {
        EXPECT_NE(std::string(e.what()).find(text), std::string::npos) << e.what();
    }
}
