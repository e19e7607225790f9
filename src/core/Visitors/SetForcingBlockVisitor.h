#pragma once

#include <string>

#include <muParser.h>

#include "Grid/Block3DVisitor.h"
#include "PointerDefinitions.h"

class Grid3D;
class Block3D;

//! Gives the kernel of every active block of this process a body force (constants,
//! expressions or expression texts, one per axis) and switches forcing on.
class SetForcingBlockVisitor final : public Block3DVisitor
{
public:
    SetForcingBlockVisitor(double forcingX1, double forcingX2, double forcingX3);
    SetForcingBlockVisitor(mu::Parser forcingX1, mu::Parser forcingX2, mu::Parser forcingX3);
    SetForcingBlockVisitor(std::string forcingX1, std::string forcingX2, std::string forcingX3);
    ~SetForcingBlockVisitor() override;

    void visit(SPtr<Grid3D> grid, SPtr<Block3D> block) override;

private:
    enum Kind { Constant = 0, Expression = 1, Text = 2 };

    double forcingX1{ 0.0 }, forcingX2{ 0.0 }, forcingX3{ 0.0 };
    mu::Parser muForcingX1, muForcingX2, muForcingX3;
    std::string sForcingX1, sForcingX2, sForcingX3;
    int kind;
};
