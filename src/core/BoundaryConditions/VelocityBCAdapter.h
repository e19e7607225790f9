#pragma once

#include <string>
#include <vector>

#include "BoundaryConditions/BCAdapter.h"
#include "BoundaryConditions/BCFunction.h"
#include "basics/utilities/UbTuple.h"

//! Velocity boundaries: per component, the first function active at the time
//! gives the value; components without functions are left alone.
class VelocityBCAdapter final : public BCAdapter
{
public:
    VelocityBCAdapter(const bool &vx1, const bool &vx2, const bool &vx3, const BCFunction &velVxBC);
    VelocityBCAdapter(const BCFunction &velVxBC, bool vx1, bool vx2, bool vx3);
    VelocityBCAdapter(const bool &vx1, const bool &vx2, const bool &vx3, const mu::Parser &function,
                      const double &startTime, const double &endTime);
    VelocityBCAdapter(const bool &vx1, const bool &vx2, const bool &vx3, const mu::Parser &function1,
                      const mu::Parser &function2, const mu::Parser &function3, const double &startTime,
                      const double &endTime);
    VelocityBCAdapter(const bool &vx1, const bool &vx2, const bool &vx3, const std::string &functionstring,
                      const double &startTime, const double &endTime);
    //! a function whose end time is the lowest double marks an absent component
    VelocityBCAdapter(const BCFunction &vx1BC, const BCFunction &vx2BC, const BCFunction &vx3BC);
    VelocityBCAdapter(const std::vector<BCFunction> &vx1BCs, const std::vector<BCFunction> &vx2BCs,
                      const std::vector<BCFunction> &vx3BCs);
    VelocityBCAdapter(const double &vx1, const double &vx1StartTime, const double &vx1EndTime, const double &vx2,
                      const double &vx2StartTime, const double &vx2EndTime, const double &vx3,
                      const double &vx3StartTime, const double &vx3EndTime);
    //! an empty expression leaves its component without function
    VelocityBCAdapter(const std::string &vx1Expression, const double &vx1StartTime, const double &vx1EndTime,
                      const std::string &vx2Expression, const double &vx2StartTime, const double &vx2EndTime,
                      const std::string &vx3Expression, const double &vx3StartTime, const double &vx3EndTime);
    // the functions' variables point into this object
    VelocityBCAdapter(const VelocityBCAdapter &)            = delete;
    VelocityBCAdapter &operator=(const VelocityBCAdapter &) = delete;

    //! chooses the active function of each component for the time
    void init(const D3Q27Interactor *const &interactor, const double &time) override;
    void update(const D3Q27Interactor *const &interactor, const double &time) override;

    void adaptBCForDirection(const D3Q27Interactor &interactor, SPtr<BoundaryConditions> bc, const double &worldX1,
                             const double &worldX2, const double &worldX3, const double &q, const int &fdirection,
                             const double &time) override;
    void adaptBC(const D3Q27Interactor &interactor, SPtr<BoundaryConditions> bc, const double &worldX1,
                 const double &worldX2, const double &worldX3, const double &time) override;

    void setNodeVelocity(const D3Q27Interactor &interactor, SPtr<BoundaryConditions> bc, const double &worldX1,
                         const double &worldX2, const double &worldX3, const double &timestep);
    //! active values, 0 for a component without active function
    UbTupleDouble3 getVelocity(const double &x1, const double &x2, const double &x3, const double &timeStep);

    //! replaces all functions by one constant per component; none is active until the next init with a time
    void setNewVelocities(const double &vx1, const double &vx1StartTime, const double &vx1EndTime, const double &vx2,
                          const double &vx2StartTime, const double &vx2EndTime, const double &vx3,
                          const double &vx3StartTime, const double &vx3EndTime);

    std::string toString();

    const std::vector<BCFunction> &getVx1Functions() const { return vx1Functions; }
    const std::vector<BCFunction> &getVx2Functions() const { return vx2Functions; }
    const std::vector<BCFunction> &getVx3Functions() const { return vx3Functions; }

private:
    //! binds and checks the functions and sets the time-dependence bit
    void init();
    void initFunctions(std::vector<BCFunction> &functions);
    BCFunction *chooseActive(std::vector<BCFunction> &functions, double time, double &maxEnd);

    double x1{ 0.0 }, x2{ 0.0 }, x3{ 0.0 };
    double timeStep{ 0.0 };
    //! active functions, pointing into the lists
    BCFunction *vx1Function{ nullptr };
    BCFunction *vx2Function{ nullptr };
    BCFunction *vx3Function{ nullptr };
    std::vector<BCFunction> vx1Functions;
    std::vector<BCFunction> vx2Functions;
    std::vector<BCFunction> vx3Functions;
};
