#pragma once

#include <string>
#include <vector>

#include "BoundaryConditions/BCAdapter.h"
#include "BoundaryConditions/BCFunction.h"

//! Density boundaries: the first function active at the time gives the density.
class DensityBCAdapter final : public BCAdapter
{
public:
    DensityBCAdapter(const double &dens, const double &startTime, const double &endTime);
    explicit DensityBCAdapter(const BCFunction &densBC);
    explicit DensityBCAdapter(const std::vector<BCFunction> &densBCs);
    DensityBCAdapter(const mu::Parser &function, const double &startTime, const double &endTime);
    // the functions' variables point into this object
    DensityBCAdapter(const DensityBCAdapter &)            = delete;
    DensityBCAdapter &operator=(const DensityBCAdapter &) = delete;

    //! chooses the active function for the time
    void init(const D3Q27Interactor *const &interactor, const double &time) override;
    void update(const D3Q27Interactor *const &interactor, const double &time) override;

    void adaptBCForDirection(const D3Q27Interactor &interactor, SPtr<BoundaryConditions> bc, const double &worldX1,
                             const double &worldX2, const double &worldX3, const double &q, const int &fdirection,
                             const double &time) override;
    void adaptBC(const D3Q27Interactor &interactor, SPtr<BoundaryConditions> bc, const double &worldX1,
                 const double &worldX2, const double &worldX3, const double &time) override;

    void setNodeDensity(const D3Q27Interactor &interactor, SPtr<BoundaryConditions> bc, const double &worldX1,
                        const double &worldX2, const double &worldX3, const double &timestep);
    //! value of the active function, 0 when none is active
    double getDensity(const double &x1, const double &x2, const double &x3, const double &timeStep);

    std::string toString();

private:
    //! binds and checks the functions and sets the time-dependence bit
    void init();

    double x1{ 0.0 }, x2{ 0.0 }, x3{ 0.0 };
    double timeStep{ 0.0 };
    //! active function, pointing into densityFunctions
    BCFunction *densityFunction{ nullptr };
    std::vector<BCFunction> densityFunctions;
};
