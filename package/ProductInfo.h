#pragma once

// The product's own facts: shown in the About box and written into packages made from a fresh
// package record.
namespace ProductInfo {

constexpr const char *Publisher = "The Arbora authors";
constexpr const char *Copyright = "Copyright (c) 2026 The Arbora authors";
constexpr const char *Contact = "support@arbora.example";
constexpr const char *WebAddress = "https://arbora.example/";

}  // namespace ProductInfo
