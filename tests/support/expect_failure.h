#pragma once
// Expects an action to fail with an exception of a kind and the user's text.

#include <gtest/gtest.h>

#include <exception>
#include <string>
#include <typeinfo>

namespace nodaria::test {

template <class E = std::exception, class F>
void ExpectFailure(F&& action, const std::string& text) {
    try {
        action();
        ADD_FAILURE() << "no failure; expected \"" << text << "\"";
    } catch (const E& e) {
        EXPECT_EQ(std::string(e.what()), text);
    } catch (const std::exception& e) {
        ADD_FAILURE() << "failed with " << typeid(e).name() << " \"" << e.what() << "\"; expected "
                      << typeid(E).name() << " \"" << text << "\"";
    }
}

} // namespace nodaria::test
