/*
 * Supplies the no-slip variant of the boundary adapter, which turns links to a wall into flags,
 * distances and an algorithm type on the node's record.
 */
#pragma once

#include "BoundaryConditions/BCAdapter.h"

//! No-slip walls; never time-dependent.
class NoSlipBCAdapter final : public BCAdapter
{
public:
    NoSlipBCAdapter() = default;
    // The option is kept in an inherited member and passed along with each flag that
    // adaptBCForDirection() sets.
    explicit NoSlipBCAdapter(const short &secondaryBcOpt) { secondaryBcOption = secondaryBcOpt; }

    // No function has to be chosen by time, so neither hook has anything to do.
    void init(const D3Q27Interactor *const & /*interactor*/, const double & /*time*/) override {}
    void update(const D3Q27Interactor *const & /*interactor*/, const double & /*time*/) override {}

    void adaptBCForDirection(const D3Q27Interactor &interactor, SPtr<BoundaryConditions> bc, const double &worldX1,
                             const double &worldX2, const double &worldX3, const double &q, const int &fdirection,
                             const double &time) override;
    void adaptBC(const D3Q27Interactor &interactor, SPtr<BoundaryConditions> bc, const double &worldX1,
                 const double &worldX2, const double &worldX3, const double &time) override;
};
