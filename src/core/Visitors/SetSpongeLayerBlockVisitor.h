#pragma once

#include <muParser.h>

#include "Grid/Block3DVisitor.h"
#include "PointerDefinitions.h"

class Grid3D;
class Block3D;

//! Hands the sponge-layer expression to the kernel of every block of this process and
//! switches its sponge layer on.
class SetSpongeLayerBlockVisitor final : public Block3DVisitor
{
public:
    explicit SetSpongeLayerBlockVisitor(mu::Parser spongeLayer);
    ~SetSpongeLayerBlockVisitor() override;

    void visit(SPtr<Grid3D> grid, SPtr<Block3D> block) override;

private:
    mu::Parser spongeLayer;
};
