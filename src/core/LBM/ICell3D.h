#pragma once

#include <vector>

//! Cell of eight nodes with values of any length per node.
struct ICell3D final {
    explicit ICell3D(int size) : TSW(size), TNW(size), TNE(size), TSE(size), BSW(size), BNW(size), BNE(size), BSE(size)
    {}

    std::vector<double> TSW;
    std::vector<double> TNW;
    std::vector<double> TNE;
    std::vector<double> TSE;
    std::vector<double> BSW;
    std::vector<double> BNW;
    std::vector<double> BNE;
    std::vector<double> BSE;
};
