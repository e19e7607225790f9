#pragma once

#include <string>

#include <muParser.h>

#include "Grid/Block3DVisitor.h"
#include "LBM/D3Q27System.h"
#include "PointerDefinitions.h"

class Grid3D;
class Block3D;

//! Sets the distributions of every node of the active blocks of this process to
//! the equilibrium of rho and (vx1, vx2, vx3), given as expressions of x1, x2,
//! x3, plus the non-equilibrium part of the velocity gradients.
class InitDistributionsBlockVisitor final : public Block3DVisitor
{
public:
    InitDistributionsBlockVisitor();
    ~InitDistributionsBlockVisitor() override;

    void setVx1(const mu::Parser &parser);
    void setVx2(const mu::Parser &parser);
    void setVx3(const mu::Parser &parser);
    void setRho(const mu::Parser &parser);

    void setVx1(const std::string &muParserString);
    void setVx2(const std::string &muParserString);
    void setVx3(const std::string &muParserString);
    void setRho(const std::string &muParserString);

    void setVx1(LBMReal vx1);
    void setVx2(LBMReal vx2);
    void setVx3(LBMReal vx3);
    void setRho(LBMReal rho);

    void visit(SPtr<Grid3D> grid, SPtr<Block3D> block) override;

protected:
    //! evaluates once with x1, x2, x3 defined; parser errors become UbException
    void checkFunction(mu::Parser fct);

private:
    //! validates a copy, assigns only on success
    void setFunction(mu::Parser &target, const mu::Parser &fct);
    void setFunction(mu::Parser &target, const std::string &expression);
    void defineVars();
    void clearVars();

    mu::Parser parserVx1;
    mu::Parser parserVx2;
    mu::Parser parserVx3;
    mu::Parser parserRho;

    double x1{ 0.0 }, x2{ 0.0 }, x3{ 0.0 };
};
