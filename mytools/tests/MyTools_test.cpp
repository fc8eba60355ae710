/*
 * Passes once MyTools.h compiles and the test program links.
 */
#include <gtest/gtest.h>

#include "MyTools.h"

TEST(Skeleton, Builds) { SUCCEED(); }
