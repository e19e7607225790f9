/*
 * Lets callers run and configure a collision kernel through a base pointer, without knowing its
 * concrete type. Each operation is pure virtual, so an implementation supplies them all. Only the
 * boundary-condition processor and the collision factor have setters here.
 */
#pragma once

#include "PointerDefinitions.h"

// Forward declarations are enough because the interface only passes these types inside SPtr; code
// that uses their members needs the full headers.
class BCProcessor;
class DataSet3D;

//! Interface of a per-block collision kernel.
class ILBMKernel
{
public:
    virtual ~ILBMKernel() = default;

    virtual void calculate(int step)    = 0;
    virtual double getCalculationTime() = 0;
    virtual void swapDistributions()    = 0;

    virtual bool getCompressible() const                                             = 0;
    virtual SPtr<BCProcessor> getBCProcessor() const                                 = 0;
    virtual void setBCProcessor(SPtr<BCProcessor> bcProcessor)                       = 0;
    virtual SPtr<DataSet3D> getDataSet() const                                       = 0;
    virtual double getCollisionFactor() const                                        = 0;
    virtual void setCollisionFactor(double collFactor)                               = 0;
    virtual bool isInsideOfDomain(const int &x1, const int &x2, const int &x3) const = 0;
    virtual int getGhostLayerWidth() const                                           = 0;
    virtual double getDeltaT() const                                                 = 0;
    virtual bool getWithForcing() const                                              = 0;
};
