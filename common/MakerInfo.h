#pragma once

// The maker's details shown by the about boxes and used by the mail links.
namespace MakerInfo {
inline constexpr const char* Name = "Vellumark";
inline constexpr const char* WebSite = "https://www.vellumark.example";
inline constexpr const char* SupportMail = "support@vellumark.example";
inline constexpr const char* PostalAddress = "Vellumark, postal address not set";
} // namespace MakerInfo
