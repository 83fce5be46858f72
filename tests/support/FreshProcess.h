#pragma once
// Checks that need the state a process starts with (globals no other test of
// this executable has touched yet) run in a new run of the executable:
// GoogleTest's "threadsafe" death test style starts it afresh with exec and
// runs only the calling test up to this point.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <iostream>

inline void ExpectInFreshProcess(const std::function<void()>& checks) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            // The new run reports nothing itself: its failures go to stderr,
            // which the exit check shows.
            testing::TestPartResultArray failures;
            {
                testing::ScopedFakeTestPartResultReporter reporter(
                    testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, &failures);
                checks();
            }
            for (int i = 0; i < failures.size(); i++)
                std::cerr << failures.GetTestPartResult(i) << '\n';
            std::exit(failures.size() == 0 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}
