/*
 * Keeps the end-to-end test target building with one empty test.
 */
#include <gtest/gtest.h>
TEST (EndToEnd, Placeholder) {}
