#pragma once

#include "BoundaryConditions/BCAdapter.h"

//! Slip walls on the faces of a cuboid: slip flags, wall distances and the
//! wall normal of the first flagged face, or at an edge or corner node the
//! normal of its flagged links.
class SlipBCAdapter final : public BCAdapter
{
public:
    SlipBCAdapter() = default;
    explicit SlipBCAdapter(const short &secondaryBcOpt) { secondaryBcOption = secondaryBcOpt; }

    void init(const D3Q27Interactor *const & /*interactor*/, const double & /*time*/) override {}
    void update(const D3Q27Interactor *const & /*interactor*/, const double & /*time*/) override {}

    void adaptBC(const D3Q27Interactor &interactor, SPtr<BoundaryConditions> bc, const double &worldX1,
                 const double &worldX2, const double &worldX3, const double &time) override;
    void adaptBCForDirection(const D3Q27Interactor &interactor, SPtr<BoundaryConditions> bc, const double &worldX1,
                             const double &worldX2, const double &worldX3, const double &q, const int &fdirection,
                             const double &time) override;
};
