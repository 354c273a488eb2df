// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Services.h"

// The desktop's credential store (the Secret Service) through QtKeychain. Each
// call waits for the store's answer, letting events run meanwhile.
class KeychainCredentials : public CredentialStore
{
public:
    std::optional<QString> read(const QString &key) override;
    bool write(const QString &key, const QString &secret) override;
    bool remove(const QString &key) override;
};
