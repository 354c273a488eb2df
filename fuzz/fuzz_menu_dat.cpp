// SPDX-License-Identifier: GPL-3.0-or-later
// Any tree the reader accepts has documents only under MOD nodes read before
// them, and stays so when a node is removed.
// Seeds: none (it starts from the empty input)
#include "FuzzCheck.h"
#include "document/ModTree.h"

#include <QBuffer>

namespace {

void checkTree(const ModTree &tree)
{
    for (int n = 1; n <= tree.count(); ++n) {
        const int parent = tree.node(n).parent;
        FUZZ_CHECK(parent >= 0 && parent < n);
        if (parent > 0)
            FUZZ_CHECK(tree.node(parent).parent == 0);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QBuffer input(&bytes);
    input.open(QIODevice::ReadOnly);
    std::optional<ModTree> tree = ParseModTree(input);
    if (!tree)
        return 0;
    checkTree(*tree);
    if (tree->count() >= 5) {
        FUZZ_CHECK(tree->remove(5));
        checkTree(*tree);
    }
    return 0;
}
