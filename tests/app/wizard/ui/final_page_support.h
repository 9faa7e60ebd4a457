// The wizard sheet of a project type, shown and moved from the sequence step to its final page.
#pragma once

#include "app/wizard/ui/CMySheet.h"
#include "app/wizard/ui/COutputPage.h"

#include <gtest/gtest.h>

#include <memory>

inline std::unique_ptr<app::CMySheet> OpenAtFinalPage(int type, app::COutputPage*& page)
{
    auto sheet = std::make_unique<app::CMySheet>(0xE000, nullptr, 0);
    sheet->AddPagesForType(type);
    sheet->setStartId(app::kSequencePageId);
    sheet->resize(720, 560);
    sheet->show();
    sheet->next();
    EXPECT_EQ(sheet->currentId(), app::kFinalPageId);
    page = qobject_cast<app::COutputPage*>(sheet->currentPage());
    EXPECT_NE(page, nullptr);
    return sheet;
}
