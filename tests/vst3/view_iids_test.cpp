// The view interface ids the SDK subset leaves undefined are defined, and match the
// ids its headers declare.
#include <gtest/gtest.h>

#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/gui/iplugviewcontentscalesupport.h"
#include "public.sdk/source/common/pluginview.h"

using namespace Steinberg;

namespace {

TEST(ViewIids, MatchTheDeclaredIdsAndServeThePluginView) {
  EXPECT_EQ(IPlugView::iid, FUID::fromTUID(INLINE_UID_OF(IPlugView)));
  EXPECT_EQ(IPlugFrame::iid, FUID::fromTUID(INLINE_UID_OF(IPlugFrame)));
  EXPECT_EQ(IPlugViewContentScaleSupport::iid,
            FUID::fromTUID(INLINE_UID_OF(IPlugViewContentScaleSupport)));
  EXPECT_EQ(Linux::IRunLoop::iid, FUID::fromTUID(INLINE_UID_OF(Linux::IRunLoop)));
  EXPECT_EQ(Linux::IEventHandler::iid, FUID::fromTUID(INLINE_UID_OF(Linux::IEventHandler)));
  EXPECT_EQ(Linux::ITimerHandler::iid, FUID::fromTUID(INLINE_UID_OF(Linux::ITimerHandler)));

  IPtr<CPluginView> view = owned(new CPluginView(nullptr));
  void* obj = nullptr;
  ASSERT_EQ(view->queryInterface(IPlugView::iid, &obj), kResultOk);
  EXPECT_EQ(obj, static_cast<IPlugView*>(view.get()));
  static_cast<IPlugView*>(obj)->release();
}

}  // namespace
