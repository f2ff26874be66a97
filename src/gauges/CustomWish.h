/*
 * Keeps a wish in exactly one of four states: idle, asking a named provider, ready with a recipe
 * and its pane, or failed with a message. A variant holds the state, factory functions build each
 * state, and queries test for a state or read it. A value-initialised wish holds Idle, the
 * variant's first alternative.
 */
#pragma once

#include <string>
#include <variant>

#include "gauges/Recipe.h"

namespace vantelo {

// The state of a wish sent to the provider, as the model publishes it.
struct CustomWish {
    struct Idle {
        bool operator==(const Idle&) const = default;
    };
    struct Asking {
        std::string provider;
        bool operator==(const Asking&) const = default;
    };
    struct Ready {
        Recipe recipe;
        std::string pane;  // the section the wish was made in
        bool operator==(const Ready&) const = default;
    };
    struct Failed {
        std::string message;
        bool operator==(const Failed&) const = default;
    };

    std::variant<Idle, Asking, Ready, Failed> state;

    static CustomWish idle() { return {Idle{}}; }
    static CustomWish asking(std::string provider) { return {Asking{std::move(provider)}}; }
    static CustomWish ready(Recipe recipe, std::string pane) { return {Ready{std::move(recipe), std::move(pane)}}; }
    static CustomWish failed(std::string message) { return {Failed{std::move(message)}}; }

    bool isIdle() const { return std::holds_alternative<Idle>(state); }
    bool isAsking() const { return std::holds_alternative<Asking>(state); }
    // These return null when another state is held; the pointer points into this object and is
    // valid only while it keeps that state.
    const Ready* asReady() const { return std::get_if<Ready>(&state); }
    const Failed* asFailed() const { return std::get_if<Failed>(&state); }
    const Asking* asAsking() const { return std::get_if<Asking>(&state); }

    // Equal only when both hold the same state with equal fields.
    bool operator==(const CustomWish&) const = default;
};

}  // namespace vantelo
