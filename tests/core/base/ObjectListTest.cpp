/*
 * Covers a pointer list that may own its items, and a lazy variant that loads itself on access.
 * The flag given at construction decides whether removal, clearing and destruction delete the
 * items. Each item logs its id as it dies, so a test can check which items were deleted and in
 * what order. For borrowing lists the fixture keeps the items alive. The lazy variant fills itself
 * in its load hook through the same list calls and is cleared again by its unload hook.
 */
#include "core/base/LazyList.h"
#include "core/base/ObjectList.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// An item that writes its id into a shared log when it is deleted.
struct Element {
    Element(int itemId, std::vector<int>& deletedLog) : id(itemId), deleted(&deletedLog) {}
    // Virtual because the list deletes derived items through an Element pointer.
    virtual ~Element() { deleted->push_back(id); }
    int id;
    std::vector<int>* deleted;
};

struct DerivedElement : Element {
    using Element::Element;
    // The counter pointer must be set before the item dies, since it is used here unchecked.
    ~DerivedElement() override { ++*derivedDeletes; }
    int* derivedDeletes = nullptr;
};

class ObjectListTest : public ::testing::Test {
protected:
    // Fills `list` with items whose ids are 0 .. n - 1.
    void fill(ObjectArrayList<Element>& list, int n)
    {
        for (int i = 0; i < n; ++i) {
            auto item = std::make_unique<Element>(i, deleted);
            // An owning list takes the item over. A borrowing one gets the bare pointer while
            // `keep` holds the item; when `keep` grows it moves its smart pointers, not the items,
            // so the pointers in the list stay valid.
            if (list.OwnsItems())
                list.Adopt(std::move(item));
            else
                list.Append(keep.emplace_back(std::move(item)).get());
        }
    }

    // Null items show up as -1, so empty slots can be compared as well.
    static std::vector<int> ids(ObjectArrayList<Element>& list)
    {
        std::vector<int> result;
        for (int i = 0; i < list.GetCount(); ++i)
            result.push_back(list.Item(i) ? list.Item(i)->id : -1);
        return result;
    }

    // Must stay declared before `keep`: members are destroyed in reverse order, and the items in
    // `keep` still write their ids here as they die.
    std::vector<int> deleted;
    std::vector<std::unique_ptr<Element>> keep;  // items of lists that do not own them
    int loads = 0;                            // DoLoad calls of LazyItems
};

TEST_F(ObjectListTest, MoveTakesTheItemOutAndInsertsItIntoTheShortenedList)
{
    struct Row {
        const char* name;
        int from;
        // Counts in the list without the moved item. From 1 to 2, taking item 1 out of 0 1 2 3
        // leaves 0 2 3, and inserting it at index 2 gives 0 2 1 3.
        int to;
        std::vector<int> expected;
    };
    const Row rows[] = {
        {"first to the end", 0, 3, {1, 2, 3, 0}},
        {"same place keeps the order", 2, 2, {0, 1, 2, 3}},
        {"last to the front", 3, 0, {3, 0, 1, 2}},
        {"forward by one", 1, 2, {0, 2, 1, 3}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ObjectArrayList<Element> list(true);
        fill(list, 4);
        list.Move(row.from, row.to);
        EXPECT_EQ(ids(list), row.expected);
    }
}

TEST_F(ObjectListTest, RemoveOfAnUnknownPointerReturnsMinusOneAndChangesNothing)
{
    ObjectArrayList<Element> list(true);
    fill(list, 3);
    // Lives on the stack, so a list that deleted a pointer it does not hold would do damage here.
    Element stranger(99, deleted);
    EXPECT_EQ(list.Remove(&stranger, true), -1);
    EXPECT_EQ(ids(list), (std::vector<int>{0, 1, 2}));
    EXPECT_TRUE(deleted.empty());
}

TEST_F(ObjectListTest, RemoveWithDeleteDeletesOnlyWhenTheListOwnsItsItems)
{
    ObjectArrayList<Element> owning(true);
    fill(owning, 3);
    // The result is the index the item had, not its id or the new count.
    EXPECT_EQ(owning.Remove(owning.Item(1), true), 1);
    EXPECT_EQ(deleted, (std::vector<int>{1}));

    Element* kept = owning.Item(0);
    EXPECT_EQ(owning.Remove(kept, false), 0);  // taken out, not deleted
    EXPECT_EQ(deleted, (std::vector<int>{1}));
    // With false the list gives the item up to the caller, who must delete it. This logs id 0, so
    // the log is cleared before the next part.
    delete kept;
    deleted.clear();

    ObjectArrayList<Element> borrowing(false);
    fill(borrowing, 2);
    // Asks for deletion, but a list that does not own its items ignores the request and only drops
    // the pointer.
    borrowing.RemoveAt(0, true);
    EXPECT_TRUE(deleted.empty());
    EXPECT_EQ(ids(borrowing), (std::vector<int>{1}));
}

TEST_F(ObjectListTest, IndexOfFindsTheLastOccurrence)
{
    ObjectArrayList<Element> list(false);
    fill(list, 2);
    list.Append(list.Item(0));
    // The list holds items 0, 1, 0, so the same pointer sits at 0 and 2, and the later index is
    // returned.
    EXPECT_EQ(list.IndexOf(list.Item(0)), 2);
    EXPECT_EQ(list.IndexOf(nullptr), -1);
}

TEST_F(ObjectListTest, DeleteAllDeletesOwnedItemsLastFirst)
{
    ObjectArrayList<Element> list(true);
    fill(list, 3);
    list.DeleteAll();
    EXPECT_EQ(deleted, (std::vector<int>{2, 1, 0}));
    EXPECT_EQ(list.GetCount(), 0);
}

TEST_F(ObjectListTest, DeleteAllLeavesAListThatDoesNotOwnItsItemsUnchanged)
{
    ObjectArrayList<Element> list(false);
    fill(list, 3);
    list.DeleteAll();
    // The items are not even dropped from the list; the call has no effect at all here.
    EXPECT_EQ(ids(list), (std::vector<int>{0, 1, 2}));
    EXPECT_TRUE(deleted.empty());
}

TEST_F(ObjectListTest, ClearDeletesAndReleasesTheArray)
{
    ObjectArrayList<Element> list(true);
    fill(list, 3);
    list.Clear();
    EXPECT_EQ(deleted.size(), 3u);
    EXPECT_EQ(list.GetCount(), 0);
    // Clear also gives the storage back, beyond emptying the list.
    EXPECT_EQ(list.Capacity(), 0);
}

TEST_F(ObjectListTest, InitialCountGivesNullItemsThatAreNeverDeleted)
{
    {
        ObjectArrayList<Element> list(true, 3);
        EXPECT_EQ(ids(list), (std::vector<int>{-1, -1, -1}));
        // Removing a null slot with the delete flag set must be harmless, and so must the
        // destructor on the other two.
        list.RemoveAt(1, true);
        EXPECT_EQ(list.GetCount(), 2);
    }
    EXPECT_TRUE(deleted.empty());
}

TEST_F(ObjectListTest, DestructorDeletesOwnedItemsThroughTheVirtualDestructor)
{
    int derivedDeletes = 0;
    {
        ObjectArrayList<Element> list(true);
        auto item = std::make_unique<DerivedElement>(5, deleted);
        item->derivedDeletes = &derivedDeletes;
        list.Adopt(std::move(item));
        // Adds id 0 behind the derived item 5, so deleting last first gives 0, then 5.
        fill(list, 1);
    }
    EXPECT_EQ(deleted, (std::vector<int>{0, 5}));
    EXPECT_EQ(derivedDeletes, 1);
}

TEST_F(ObjectListTest, InsertAtPutsTheItemBeforeTheIndex)
{
    ObjectArrayList<Element> list(false);
    fill(list, 2);
    Element extra(7, deleted);
    list.InsertAt(1, &extra);
    // After the first insert the count is 3, so index 3 is the end and the insert works as an
    // append.
    list.InsertAt(3, &extra);
    EXPECT_EQ(ids(list), (std::vector<int>{0, 7, 1, 7}));
}

TEST_F(ObjectListTest, AppendingDoublesTheCapacity)
{
    ObjectArrayList<Element> list(true);
    std::vector<int> capacities;
    for (int i = 0; i < 5; ++i) {
        fill(list, 1);
        capacities.push_back(list.Capacity());
    }
    // The third append grows the array from 2 to 4, the fourth still fits, and the fifth doubles
    // it to 8.
    EXPECT_EQ(capacities, (std::vector<int>{1, 2, 4, 4, 8}));
}

// A lazily loaded owner whose load appends `toLoad` items, or fails.
class LazyItems : public LazyList<Element> {
public:
    LazyItems(std::vector<int>& deletedLog, int& loadCount)
        : LazyList<Element>(true), deleted_(deletedLog), loads_(loadCount)
    {
    }

    bool succeed = true;
    int toLoad = 2;

protected:
    // Starts from the count already held and adds only what is missing up to `toLoad`, with ids
    // equal to the indexes.
    bool DoLoad() override
    {
        // Counted before the outcome is known, so failed attempts count too.
        ++loads_;
        if (!succeed)
            return false;
        // The list may be used freely while loading: the hook returns at once.
        for (int i = GetCount(); i < toLoad; ++i)
            Adopt(std::make_unique<Element>(i, deleted_));
        return true;
    }
    void DoUnload() override { Clear(); }
    std::string GetLoadingText() const override { return "Loading items..."; }

private:
    std::vector<int>& deleted_;
    int& loads_;
};

TEST_F(ObjectListTest, LazyListLoadsOnTheFirstAccess)
{
    LazyItems list(deleted, loads);
    EXPECT_FALSE(list.IsLoaded());
    EXPECT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.Item(1)->id, 1);
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(list.GetLoadedItemCount(), 2);
    EXPECT_EQ(loads, 1);
}

TEST_F(ObjectListTest, LazyListWhoseLoadFailsCountsWhatItHoldsAndTriesAgain)
{
    LazyItems list(deleted, loads);
    list.succeed = false;
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.GetCount(), 0);
    // A failed load leaves the list unloaded, so each of the two counts tried again.
    EXPECT_EQ(loads, 2);
    list.succeed = true;
    EXPECT_EQ(list.GetCount(), 2);
    EXPECT_EQ(loads, 3);
}

TEST_F(ObjectListTest, UnloadingALazyListDoesNotLoadItAgain)
{
    LazyItems list(deleted, loads);
    ASSERT_EQ(list.GetCount(), 2);
    // DoUnload clears the list, which calls GetCount through the hook.
    list.Unload();
    EXPECT_EQ(loads, 1);
    EXPECT_FALSE(list.IsLoaded());
    // The owned items die last first, as with DeleteAll.
    EXPECT_EQ(deleted, (std::vector<int>{1, 0}));
    EXPECT_EQ(list.GetCount(), 2);  // the next access loads afresh
    EXPECT_EQ(loads, 2);
}

TEST_F(ObjectListTest, DestroyingALazyListNeverLoadsIt)
{
    {
        LazyItems untouched(deleted, loads);
    }
    EXPECT_EQ(loads, 0);
    {
        LazyItems unloaded(deleted, loads);
        ASSERT_EQ(unloaded.GetCount(), 2);
        // The list is then destroyed while unloaded, the state in which an access from the
        // destructor could load it again.
        unloaded.Unload();
    }
    EXPECT_EQ(loads, 1);
}

}  // namespace
