#pragma once
// The keys of the library tree's fixed folders, as the library file, the folder-tree file and
// the cloud providers' nodes store them. Every area that names one of these folders reads its
// key here.

inline constexpr char HomeFolderKey[] = "91997F05-B0EA-4284-8FC6-61712AC5BC4D";
inline constexpr char FavouritesFolderKey[] = "B072A8EC-24E6-4D70-8D3F-97FA18DB6002";
inline constexpr char DocumentsFolderKey[] = "BA52CFCB-129E-4572-A149-85029FCDC71C";
// The "Cloud Providers" node, parent of each provider's folder.
inline constexpr char CloudProvidersFolderKey[] = "2A662750-8D56-43B7-A552-9C0EDE26A6E9";
