/*
 * Bundles one distribution storage with seven optional arrays behind shared pointers. A setter
 * replaces the pointer and a getter returns a copy of it, so callers work on the same array and no
 * values are duplicated. Nothing is allocated here: each getter returns null until its setter has
 * been given an array. Six members can be reached under two names, and both pairs of accessors act
 * on the one pointer.
 */
#pragma once

#include "Data/DistributionArray3D.h"
#include "PointerDefinitions.h"
#include "basics/container/CbArray3D.h"
#include "basics/container/CbArray4D.h"

// An alias of the same type as ShearStressValuesArray3D, so the compiler accepts one where the
// other is meant.
typedef CbArray4D<LBMReal, IndexerX4X3X2X1> AverageValuesArray3D;
typedef CbArray4D<LBMReal, IndexerX4X3X2X1> ShearStressValuesArray3D;
// Three indices, thus a single value per node, where the two types above have a fourth index.
typedef CbArray3D<LBMReal, IndexerX3X2X1> RelaxationFactorArray3D;

//! A kernel's arrays: distributions and optional per-node arrays.
class DataSet3D
{
public:
    SPtr<DistributionArray3D> getDistributionArray() const { return distributionArray; }
    // Passing null detaches the storage, which is freed once no other holder is left.
    void setDistributionArray(SPtr<DistributionArray3D> array) { distributionArray = array; }

    SPtr<AverageValuesArray3D> getAverageValues() const { return averageValues; }
    void setAverageValues(SPtr<AverageValuesArray3D> values) { averageValues = values; }

    SPtr<AverageValuesArray3D> getAverageDensity() const { return averageDensity; }
    void setAverageDensity(SPtr<AverageValuesArray3D> values) { averageDensity = values; }

    SPtr<AverageValuesArray3D> getAverageVelocity() const { return averageVelocity; }
    void setAverageVelocity(SPtr<AverageValuesArray3D> values) { averageVelocity = values; }

    SPtr<AverageValuesArray3D> getAverageFluktuations() const { return averageFluktuations; }
    void setAverageFluktuations(SPtr<AverageValuesArray3D> values) { averageFluktuations = values; }

    SPtr<AverageValuesArray3D> getAverageTripleCorrelations() const { return averageTripleCorrelations; }
    void setAverageTripleCorrelations(SPtr<AverageValuesArray3D> values) { averageTripleCorrelations = values; }

    SPtr<ShearStressValuesArray3D> getShearStressValues() const { return shearStressValues; }
    void setShearStressValues(SPtr<ShearStressValuesArray3D> values) { shearStressValues = values; }

    SPtr<RelaxationFactorArray3D> getRelaxationFactor() const { return relaxationFactor; }
    void setRelaxationFactor(SPtr<RelaxationFactorArray3D> values) { relaxationFactor = values; }

    // names under which connectors, visitors and checkpoints reach the same members
    SPtr<DistributionArray3D> getFdistributions() const { return distributionArray; }
    // Writes the member that setDistributionArray writes, so the later of the two calls decides
    // what both getters return.
    void setFdistributions(SPtr<DistributionArray3D> array) { distributionArray = array; }
    SPtr<AverageValuesArray3D> getAverageDensityArray() const { return averageDensity; }
    void setAverageDensityArray(SPtr<AverageValuesArray3D> values) { averageDensity = values; }
    SPtr<AverageValuesArray3D> getAverageVelocityArray() const { return averageVelocity; }
    void setAverageVelocityArray(SPtr<AverageValuesArray3D> values) { averageVelocity = values; }
    SPtr<AverageValuesArray3D> getAverageFluktuationsArray() const { return averageFluktuations; }
    void setAverageFluktuationsArray(SPtr<AverageValuesArray3D> values) { averageFluktuations = values; }
    SPtr<AverageValuesArray3D> getAverageTripleArray() const { return averageTripleCorrelations; }
    void setAverageTripleArray(SPtr<AverageValuesArray3D> values) { averageTripleCorrelations = values; }
    SPtr<ShearStressValuesArray3D> getShearStressValArray() const { return shearStressValues; }
    void setShearStressValArray(SPtr<ShearStressValuesArray3D> values) { shearStressValues = values; }

private:
    // A caller that fetched the pointer before a set keeps the former storage alive and goes on
    // working on that one, so fetch it again after a replacement.
    SPtr<DistributionArray3D> distributionArray;
    // Independent of the four average arrays below: setting this one leaves them as they are.
    SPtr<AverageValuesArray3D> averageValues;
    SPtr<AverageValuesArray3D> averageDensity;
    SPtr<AverageValuesArray3D> averageVelocity;
    SPtr<AverageValuesArray3D> averageFluktuations;
    SPtr<AverageValuesArray3D> averageTripleCorrelations;
    SPtr<ShearStressValuesArray3D> shearStressValues;
    SPtr<RelaxationFactorArray3D> relaxationFactor;
};
