#pragma once
// Unit Ludrane: the folder tree control TSorvane, its option and event types.
#include <cstdint>
#include <memory>

#include "controls/comctrls.h"
#include "controls/graphics.h"

namespace Ludrane {

using host::String;

enum TLudraneOption : uint8_t {
    doShowFileList = 0,
    doShowFileName = 1,
    doShowFileSize = 2,
    doShowFileSizeInKB = 3,
    doShowFileDate = 4,
};

// A set of TLudraneOption in one byte: the member with ordinal n is bit n.
class TLudraneOptions {
  public:
    constexpr TLudraneOptions() = default;
    constexpr TLudraneOptions(std::initializer_list<TLudraneOption> members) {
        for (auto m : members) FBits |= static_cast<uint8_t>(1u << m);
    }
    static constexpr TLudraneOptions FromBits(uint8_t bits) {
        TLudraneOptions o;
        o.FBits = bits & 0x1F;
        return o;
    }
    constexpr bool Contains(TLudraneOption m) const { return (FBits >> m) & 1u; }
    constexpr TLudraneOptions& Include(TLudraneOption m) {
        FBits |= static_cast<uint8_t>(1u << m);
        return *this;
    }
    constexpr TLudraneOptions& Exclude(TLudraneOption m) {
        FBits &= static_cast<uint8_t>(~(1u << m));
        return *this;
    }
    constexpr uint8_t Bits() const { return FBits; }
    constexpr bool Empty() const { return FBits == 0; }
    friend constexpr bool operator==(TLudraneOptions, TLudraneOptions) = default;

  private:
    uint8_t FBits = 0;
};
static_assert(sizeof(TLudraneOption) == 1 && sizeof(TLudraneOptions) == 1);
static_assert(TLudraneOptions{doShowFileDate}.Bits() == 0x10);

// Handlers bound to an object, one string by value.
using TChangeDirectory = host::TEvent<void(String NewDir)>;
using TDriveNotAvailable = host::TEvent<void(String Dir)>;

class TSorvane : public host::TTreeView {
  public:
    explicit TSorvane(host::TComponent* AOwner);
    ~TSorvane() override;

    // Published, in declaration order. The list view is not owned; a list view destroyed while
    // linked unlinks itself.
    host::TListView* ListView() const { return FListView; }
    void SetListView(host::TListView* Value);
    const TChangeDirectory& OnChangeDirectory() const { return FOnChangeDirectory; }
    void SetOnChangeDirectory(TChangeDirectory Value) { FOnChangeDirectory = std::move(Value); }
    const TDriveNotAvailable& OnDriveNotAvailable() const { return FOnDriveNotAvailable; }
    void SetOnDriveNotAvailable(TDriveNotAvailable Value) {
        FOnDriveNotAvailable = std::move(Value);
    }
    const String& Version() const { return FVersion; }
    void SetVersion(const String& Value) { FVersion = Value; }
    TLudraneOptions ListOptions() const { return FListOptions; }
    void SetListOptions(TLudraneOptions Value) { FListOptions = Value; }
    const String& FileDateTimeMask() const { return FFileDateTimeMask; }
    void SetFileDateTimeMask(const String& Value) { FFileDateTimeMask = Value; }

    // Read access to the folder statistics of the last click.
    const String& CurrentDirectory() const { return FCurrentDirectory; }
    int32_t FileCount() const { return FFileCount; }
    int64_t TotalSize() const { return FTotalSize; }  // the exact sum of the file sizes
    // Has no effect whatever the value.
    void SetCurrentDirectory(int32_t Value);

    void execute();
    String VolumeID(char DriveChar);
    String GetFullTreePathName(host::TTreeNode* Node);
    host::TTreeNode* GetUltimateParent(host::TTreeNode* Node);
    bool HasSubDirectories(const String& Path);
    void AddSubDirectoriesToTree(host::TTreeNode* Node);
    void CountFiles();
    void ListFiles();

    void WndProc(host::TMessage& Message) override;

    const host::TClassInfo& ClassType() const override;
    static const host::TClassInfo& StaticClassType();

  protected:
    void Expand(host::TTreeNode* Node) override;
    void Notification(host::TComponent* AComponent, host::TOperation Operation) override;

  private:
    // Handlers run from Application->ProcessMessages() during a rebuild and during every fill
    // of subfolders; these keep the work that is under way from reaching freed memory.
    using TAliveToken = std::shared_ptr<bool>;  // false once the control is destroyed
    bool AddDriveToTree(const String& DriveName, host::TStringList& Folders,
                        const TAliveToken& Alive, uint64_t Stamp);
    bool FillSubDirectories(host::TTreeNode* Node);
    bool FillSubDirectories(host::TTreeNode* Node, const String& Path);  // Path: Node's folder
    bool HandleLeftButtonUp();

    TLudraneOptions FListOptions;
    String FFileDateTimeMask;
    TDriveNotAvailable FOnDriveNotAvailable;
    String FCurrentDirectory;
    int64_t FTotalSize = 0;
    int32_t FFileCount = 0;
    host::TImageList* FImageList = nullptr;
    host::TListView* FListView = nullptr;
    TChangeDirectory FOnChangeDirectory;
    String FVersion;
    std::unique_ptr<host::TBitmap> FBitmap;
    TAliveToken FAlive = std::make_shared<bool>(true);
    bool FRebuilding = false;
};

}  // namespace Ludrane
