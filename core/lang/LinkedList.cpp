/*
 * Link and unlink operations of the double-ended intrusive list. Each operation keeps the list's
 * head and tail in step with the items' next and prev pointers, so last() can return tail without
 * walking the list.
 */
#include <lang/LinkedList.h>

namespace lang {

void DoubleLinkedListBase::insert(DoubleLinkedListItemBase* item) {
  item->next = head;
  if (head) head->prev = item;
  head = item;
  if (!tail) tail = item;
}

void DoubleLinkedListBase::insertAfter(DoubleLinkedListItemBase* after, DoubleLinkedListItemBase* item) {
  if (!after) {
    insert(item);
    return;
  }
  item->next = after->next;
  if (after->next) after->next->prev = item;
  after->next = item;
  item->prev = after;
  if (!head) head = tail = item;
  // When `after` was the last item, the new item becomes the tail.
  if (after == tail) tail = item;
}

void DoubleLinkedListBase::remove(DoubleLinkedListItemBase* item) {
  if (item == head) {
    head = item->next;
    if (head) head->prev = nullptr;
    // A sole item is both head and tail, and its prev is null, so removing it leaves both head and
    // tail null.
    if (item == tail) {
      tail = item->prev;
      if (tail) tail->next = nullptr;
    }
  } else if (item == tail) {
    tail = item->prev;
    if (tail) tail->next = nullptr;
  } else {
    if (item->prev) item->prev->next = item->next;
    if (item->next) item->next->prev = item->prev;
  }
  // The removed item's links are cleared, so it can be inserted again and no stale neighbour is
  // reached through it.
  item->next = item->prev = nullptr;
}

}  // namespace lang
