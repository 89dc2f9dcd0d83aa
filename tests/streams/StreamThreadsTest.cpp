// A stream shared with a second thread, as the audio mixer shares a streamed clip's stream with the audio
// thread: every seek-and-read pair under the mixer's lang::Mutex sees its own bytes.
#include <gtest/gtest.h>

#include <io/ByteArrayInputStream.h>
#include <io/ByteArrayOutputStream.h>
#include <io/DataInputStream.h>
#include <io/DataOutputStream.h>
#include <lang/Functor.h>
#include <lang/Mutex.h>
#include <lang/MutexLock.h>
#include <lang/Thread.h>

#include <atomic>

namespace {

class Reader : public lang::FuncBase {
 public:
  Reader(io::DataInputStream* data, lang::Mutex mutex, int stride, std::atomic<int>* wrong)
      : m_data(data), m_mutex(mutex), m_stride(stride), m_wrong(wrong) {}
  void operator()() override {
    for (int i = 0; i < 5000; ++i) {
      int k = (i * m_stride) % 1000;
      lang::MutexLock hold(m_mutex);
      m_data->seek(k * 4, io::InputStream::SEEKMODE_BEGIN);
      if (m_data->readInt() != k || m_data->bytesRead() != k * 4 + 4) ++*m_wrong;
    }
  }
  lang::FuncBase* clone() const override { return new Reader(*this); }

 private:
  io::DataInputStream* m_data;
  lang::Mutex m_mutex;  // a copy shares the lock
  int m_stride;
  std::atomic<int>* m_wrong;
};

TEST(StreamThreads, SeekAndReadPairsUnderOneMutexStayWhole) {
  io::ByteArrayOutputStream bytes(0);
  io::DataOutputStream out(&bytes);
  for (int k = 0; k < 1000; ++k) out.writeInt(k);
  io::ByteArrayInputStream in(bytes.array().data(), bytes.size());
  io::DataInputStream data(&in);

  lang::Mutex mixerLock;
  std::atomic<int> wrong(0);
  {
    lang::Thread audio(lang::Functor(new Reader(&data, mixerLock, 7, &wrong)), true);
    Reader(&data, mixerLock, 13, &wrong)();
  }
  EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
