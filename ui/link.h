// The maker's video channel: the link label shows the short form, a click
// opens the full address.
#pragma once

#define QB_LINK_ADDRESS L"www.youtube.com/@QuirnBrivane"

constexpr wchar_t kLinkLabelText[] = QB_LINK_ADDRESS;
constexpr wchar_t kLinkAddress[] = L"https://" QB_LINK_ADDRESS;

// Hands the full address to the shell; nothing is reported on failure.
void OpenLink();
