#include "FreshProcess.h"
#include "SysUtils.h"

#include <gtest/gtest.h>

#include <climits>
#include <random>

// The same sequence from the start of every run, on both builds.
TEST(Random, DrawsTheDefaultSeededMersenneTwisterFromProcessStart) {
    ExpectInFreshProcess([] {
        std::mt19937 reference;
        const int bounds[] = {4, 4, 4, 4, 4, 4, 4, 4, 2, 7, 1000, 1, INT_MAX};
        for (int n : bounds)
            EXPECT_EQ(random(n), int((reference() >> 1) % unsigned(n))) << n;

        // No bound, no draw: the sequence goes on where it was.
        EXPECT_EQ(random(0), 0);
        EXPECT_EQ(random(-4), 0);
        EXPECT_EQ(random(INT_MIN), 0);
        for (int i = 0; i < 64; ++i)
            EXPECT_EQ(random(4), int((reference() >> 1) % 4u)) << "draw " << i;
    });
}
