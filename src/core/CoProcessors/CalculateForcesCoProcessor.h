#pragma once

#include <fstream>
#include <string>
#include <vector>

#include "CoProcessors/CoProcessor.h"
#include "basics/utilities/UbTuple.h"

class BoundaryConditions;
class Communicator;
class D3Q27Interactor;
class DistributionArray3D;

//! Force on the no-slip walls of registered interactors by momentum exchange, with the
//! coefficients 2F/(v^2 a); the root appends one tab-separated line per due step to the file.
class CalculateForcesCoProcessor final : public CoProcessor
{
public:
    //! the root writes the header line; path is the full file name
    CalculateForcesCoProcessor(SPtr<Grid3D> grid, SPtr<UbScheduler> s, const std::string &path, SPtr<Communicator> comm,
                               double v, double a);
    ~CalculateForcesCoProcessor() override;

    void process(double step) override;
    //! the same interactor added twice counts twice
    void addInteractor(SPtr<D3Q27Interactor> interactor);

    void collectData(double step);
    //! collective: ends in a gather to the root
    void calculateForces();
    UbTupleDouble3 getForces(int x1, int x2, int x3, SPtr<DistributionArray3D> distributions,
                             SPtr<BoundaryConditions> bc);
    void calculateCoefficients();
    //! value in width 12 with all the digits of a double (17 significant), then the separator
    void write(std::ofstream *fileObject, double value, char *separator);

private:
    //! getForces over the links whose bit is set in links (bit d: the link along d, towards the wall)
    UbTupleDouble3 getForces(int x1, int x2, int x3, SPtr<DistributionArray3D> distributions,
                             SPtr<BoundaryConditions> bc, unsigned links);
    //! opens the file for appending, creating its directory on a failed first try
    void openFile(std::ofstream &ostr) const;

    std::string path;
    SPtr<Communicator> comm;
    std::vector<SPtr<D3Q27Interactor>> interactors;
    double forceX1global{ 0.0 };
    double forceX2global{ 0.0 };
    double forceX3global{ 0.0 };
    double v;
    double a;
    double C1{ 0.0 };
    double C2{ 0.0 };
    double C3{ 0.0 };
};
