/*
 * Checks how PublicObj->LoadOptions copies the Options table into the shared option fields on
 * PublicObj: an empty table clears them, a filled row is copied with nulls read as off, and a
 * failing read throws an AppException while keeping the fields already set.
 */
#include "support/DbTest.h"

#include "frame/Public.h"
#include "platform/AppException.h"

using LoadOptionsTest = DbTest;

TEST_F(LoadOptionsTest, EmptyOptionsTableTurnsEveryOptionOff)
{
    // Every field starts on, and DisplayCOM at a nonzero port, so the expectations show that
    // LoadOptions reset them rather than leaving earlier values.
    PublicObj->IsShowAlarm = PublicObj->IsPromotion = PublicObj->IsSupportBox = true;
    PublicObj->DisplayCOM = 3;
    exec("delete from Options");
    PublicObj->LoadOptions();
    EXPECT_FALSE(PublicObj->IsShowAlarm);
    EXPECT_FALSE(PublicObj->IsPromotion);
    EXPECT_FALSE(PublicObj->IsSupportBox);
    EXPECT_EQ(PublicObj->DisplayCOM, 0);
}

TEST_F(LoadOptionsTest, FilledRowIsCopiedAndNullsReadAsOff)
{
    // Is_ModifyBarcode is set to null on purpose, to show that a null column reads as false.
    exec("update Options set Is_ShowAlarm=true, Is_FilterMaterial=true, Is_AutoBarcode=true,"
         " Is_ModifyBarcode=null, Is_SupportTicket=true, Is_SupportDisplay=true, Display_COM=4,"
         " Is_SupportBox=true, Is_WholesaleClass=true, Is_Promotion=true");
    PublicObj->LoadOptions();
    EXPECT_TRUE(PublicObj->IsShowAlarm);
    EXPECT_TRUE(PublicObj->IsFilterMaterial);
    EXPECT_TRUE(PublicObj->IsAutoBarcode);
    EXPECT_FALSE(PublicObj->IsModifyBarcode);
    EXPECT_TRUE(PublicObj->IsSupportTicket);
    EXPECT_TRUE(PublicObj->IsSupportDisplay);
    EXPECT_EQ(PublicObj->DisplayCOM, 4);
    EXPECT_TRUE(PublicObj->IsSupportBox);
    EXPECT_TRUE(PublicObj->IsWholesaleClass);
    EXPECT_TRUE(PublicObj->IsPromotion);
}

TEST_F(LoadOptionsTest, FailureKeepsTheFieldsReadBeforeIt)
{
    exec("update Options set Is_ShowAlarm=true, Is_AutoBarcode=true");
    // Dropping a column makes the read fail after some fields have been copied.
    exec("alter table Options drop column Is_ModifyBarcode");
    try {
        PublicObj->LoadOptions();
        FAIL();
    } catch (const AppException &error) {
        EXPECT_EQ(error.message(), "连接服务器失败，请检查服务器是否已启动！");
    }
    EXPECT_TRUE(PublicObj->IsShowAlarm);
    EXPECT_TRUE(PublicObj->IsAutoBarcode);
    // IsSupportTicket was not set in the table and must still read as off after the failure.
    EXPECT_FALSE(PublicObj->IsSupportTicket);
}

TEST_F(LoadOptionsTest, RetailCustomerKeyIsTheAllZeroKey)
{
    EXPECT_EQ(PublicObj->RetailCustomerID, "{00000000-0000-0000-0000-000000000000}");
}
