// cloud_probe branch DIR: a provider branch for DIR built in a tree held in memory.
#include <cstdio>

#include "app/cloud/CloudFiles.h"
#include "app/cloud/CloudProviderManager.h"
#include "tests/app/cloud/FakeCloud.h"

// Prints the folder and file counts and returns 0, or returns 1 with a message on stderr when dir
// is not a usable folder.
int ProbeBranch(const char* dir) {
    if (!Tresora::Cloud::IsUsableFolder(dir)) {
        fprintf(stderr, "not a folder: %s\n", dir);
        return 1;
    }
    // Declared before the manager that is built on them, so both are destroyed after it.
    CloudTest::FakeTree tree;
    CloudTest::FakeLibrary library(tree);
    CloudProviderManager::ProviderMap providers;
    auto provider = std::make_unique<CloudTest::FixedProvider>(dir);
    // Taken before the move below, which leaves provider null; the key finds the branch's root
    // again for counting.
    const CString guid = provider->GetGuid();
    providers[CloudProviderManager::kDropBox] = std::move(provider);
    CloudProviderManager manager(tree, library, std::move(providers));
    manager.AddProviderNode(CloudProviderManager::kDropBox);
    printf("folders %zu files %zu\n", tree.CountBelow(tree.FindItemByKey(guid)),
           library.FileCount());
    return 0;
}
