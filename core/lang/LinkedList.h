#pragma once

namespace lang {

/// Intrusive linked lists: the lists link items but never own them.

class SingleLinkedListItemBase {
 public:
  SingleLinkedListItemBase* next = nullptr;
  SingleLinkedListItemBase* prev = nullptr;
  virtual ~SingleLinkedListItemBase() {}
};

class LinkedListItemBase {
 public:
  LinkedListItemBase* next = nullptr;
  LinkedListItemBase* prev = nullptr;
  virtual ~LinkedListItemBase() {}
};

class DoubleLinkedListItemBase {
 public:
  DoubleLinkedListItemBase* next = nullptr;
  DoubleLinkedListItemBase* prev = nullptr;
  virtual ~DoubleLinkedListItemBase() {}
};

namespace detail {

// Insertion at the head and unlinking shared by the single-ended lists.
template <class Item>
class HeadList {
 public:
  Item* head = nullptr;
  virtual ~HeadList() {}

  void insert(Item* item) {
    item->next = head;
    if (head) head->prev = item;
    head = item;
  }
  void remove(Item* item) {
    if (item == head) {
      head = item->next;
      if (head) head->prev = nullptr;
    } else {
      if (item->prev) item->prev->next = item->next;
      if (item->next) item->next->prev = item->prev;
    }
    item->next = item->prev = nullptr;
  }
  Item* last() const {
    Item* item = head;
    while (item && item->next) item = item->next;
    return item;
  }
};

}  // namespace detail

class SingleLinkedListBase : public detail::HeadList<SingleLinkedListItemBase> {};
class LinkedListBase : public detail::HeadList<LinkedListItemBase> {};

class DoubleLinkedListBase {
 public:
  DoubleLinkedListItemBase* head = nullptr;
  DoubleLinkedListItemBase* tail = nullptr;
  virtual ~DoubleLinkedListBase() {}

  void insert(DoubleLinkedListItemBase* item);
  /// Inserts item after `after`; a null `after` inserts at the head.
  void insertAfter(DoubleLinkedListItemBase* after, DoubleLinkedListItemBase* item);
  void remove(DoubleLinkedListItemBase* item);
  DoubleLinkedListItemBase* last() const { return tail; }
};

}  // namespace lang
