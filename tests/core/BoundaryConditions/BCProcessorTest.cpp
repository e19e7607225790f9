#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BoundaryConditions/BCAlgorithm.h"
#include "BoundaryConditions/BCArray3D.h"
#include "BoundaryConditions/BCProcessor.h"
#include "Data/DataSet3D.h"
#include "LBM/ILBMKernel.h"
#include "ProbeDistributions.h"

namespace
{
// logs its name when applied
class LoggingBCAlgorithm final : public BCAlgorithm
{
public:
    // The log is held by reference, so the vector must outlive the rule and its clones.
    LoggingBCAlgorithm(std::string algName, bool pre, std::vector<std::string> &appliedLog)
        : name(std::move(algName)), log(appliedLog)
    {
        // Has to be set before addBC, since the processor sorts the rule into the pre- or
        // post-collision list by it.
        preCollision = pre;
    }
    void addDistributions(SPtr<DistributionArray3D> distArray) override { distributions = distArray; }
    // The clone writes to the same log, so a rule carried over into a cloned processor would still
    // be noticed.
    SPtr<BCAlgorithm> clone() override { return std::make_shared<LoggingBCAlgorithm>(name, preCollision, log); }
    void applyBC() override { log.push_back(name); }

private:
    std::string name;
    std::vector<std::string> &log;
};

// a kernel that only carries a data set
class DataSetKernel final : public ILBMKernel
{
public:
    explicit DataSetKernel(SPtr<DistributionArray3D> distributions) : dataSet(std::make_shared<DataSet3D>())
    {
        // The processor reaches the distributions through the kernel's data set, so they must be
        // in place before the kernel is passed on.
        dataSet->setDistributionArray(distributions);
    }
    void calculate(int) override {}
    double getCalculationTime() override { return 0; }
    void swapDistributions() override {}
    bool getCompressible() const override { return false; }
    SPtr<BCProcessor> getBCProcessor() const override { return bcProcessor; }
    void setBCProcessor(SPtr<BCProcessor> p) override { bcProcessor = p; }
    SPtr<DataSet3D> getDataSet() const override { return dataSet; }
    double getCollisionFactor() const override { return 1.5; }
    void setCollisionFactor(double) override {}
    bool isInsideOfDomain(const int &, const int &, const int &) const override { return true; }
    int getGhostLayerWidth() const override { return 1; }
    double getDeltaT() const override { return 1; }
    bool getWithForcing() const override { return false; }

private:
    SPtr<DataSet3D> dataSet;
    SPtr<BCProcessor> bcProcessor;
};

// a layout that is not the esoteric twist
class OtherLayout final : public DistributionArray3D
{
public:
    // The sizes and empty bodies only satisfy the interface; what matters to the test is that the
    // type is a different one.
    size_t getNX1() const override { return 1; }
    size_t getNX2() const override { return 1; }
    size_t getNX3() const override { return 1; }
    void getDistribution(LBMReal *const, size_t, size_t, size_t) override {}
    void setDistribution(const LBMReal *const, size_t, size_t, size_t) override {}
    void getDistributionInv(LBMReal *const, size_t, size_t, size_t) override {}
    void setDistributionInv(const LBMReal *const, size_t, size_t, size_t) override {}
    void setDistributionForDirection(const LBMReal *const, size_t, size_t, size_t, unsigned long int) override {}
    void setDistributionForDirection(LBMReal, size_t, size_t, size_t, int) override {}
    LBMReal getDistributionInvForDirection(size_t, size_t, size_t, int) override { return 0; }
    void setDistributionInvForDirection(const LBMReal *const, size_t, size_t, size_t, unsigned long int) override {}
    void setDistributionInvForDirection(LBMReal, size_t, size_t, size_t, unsigned long int) override {}
    LBMReal getDistributionForDirection(size_t, size_t, size_t, int) override { return 0; }
    void swap() override {}
};
} // namespace

TEST(BCProcessors, ListsRunInOrderOfAddition)
{
    std::vector<std::string> log;
    BCProcessor processor;
    // A processor built without a kernel has no node codes until setBCArray is called.
    EXPECT_FALSE(processor.getBCArray());
    // The two kinds are added alternately, so a single common list would show up as a mixed log.
    processor.addBC(std::make_shared<LoggingBCAlgorithm>("post1", false, log));
    processor.addBC(std::make_shared<LoggingBCAlgorithm>("pre1", true, log));
    processor.addBC(std::make_shared<LoggingBCAlgorithm>("post2", false, log));
    processor.addBC(std::make_shared<LoggingBCAlgorithm>("pre2", true, log));

    processor.applyPreCollisionBC();
    EXPECT_EQ(log, (std::vector<std::string>{ "pre1", "pre2" }));
    log.clear();
    processor.applyPostCollisionBC();
    EXPECT_EQ(log, (std::vector<std::string>{ "post1", "post2" }));

    // The array is set before clearBC to show that clearing empties both lists but keeps the same
    // array object.
    auto array = std::make_shared<BCArray3D>(2, 2, 2, BCArray3D::FLUID);
    processor.setBCArray(array);
    processor.clearBC();
    log.clear();
    processor.applyPreCollisionBC();
    processor.applyPostCollisionBC();
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(processor.getBCArray(), array);
}

TEST(BCProcessors, KernelCloneStartsEmpty)
{
    std::vector<std::string> log;
    auto kernel = std::make_shared<DataSetKernel>(std::make_shared<ProbeDistributions>(4, 5, 6));
    BCProcessor prototype;
    prototype.addBC(std::make_shared<LoggingBCAlgorithm>("post", false, log));
    // One solid node differs from what the clone should hold in both size and code, so a copied
    // array could not pass the checks below.
    prototype.setBCArray(std::make_shared<BCArray3D>(1, 1, 1, BCArray3D::SOLID));

    SPtr<BCProcessor> clone = prototype.clone(kernel);
    SPtr<BCArray3D> array   = clone->getBCArray();
    ASSERT_TRUE(array);
    EXPECT_NE(array, prototype.getBCArray());
    EXPECT_EQ(array->getNX1(), 4u);
    EXPECT_EQ(array->getNX2(), 5u);
    EXPECT_EQ(array->getNX3(), 6u);
    // All 4 * 5 * 6 = 120 nodes start as fluid without a record.
    EXPECT_EQ(array->getNumberOfFluidWithoutBCEntries(), 120u);
    // The prototype's rule would log "post" here if the clone had taken over the list.
    clone->applyPostCollisionBC();
    EXPECT_TRUE(log.empty());
}

TEST(BCProcessors, RefusesOtherLayouts)
{
    auto kernel = std::make_shared<DataSetKernel>(std::make_shared<OtherLayout>());
    // The braces matter: with parentheses the statement would declare a new variable named kernel,
    // built without arguments, and the constructor under test would not run.
    EXPECT_THROW(BCProcessor{ kernel }, UbException);
}
