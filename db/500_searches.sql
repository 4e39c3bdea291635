-- Views of the document searches: per kind of document a master view (one row per document),
-- a detail view (its lines) and a full view (one row per line with the header's columns).
-- A document's kind is its Code_Type.

-- Purchase receipts (GS): hung and posted ones; the searches filter on Is_Hung.
create or replace view uv_PurchaseInMst as
select OperateMst_ID, Department_ID, Customer_ID, Is_Hung, Flow_No, Operate_No, Operate_Date,
       Operate_Type, Customer_No, Customer_Name, Qty, Amount, Discount, This_Amount, Is_Cash,
       Original_No, Operator, Remark, Department_Name, Creator, Create_Time
  from uv_DocumentHead
 where Code_Type = 'GS';

create or replace view uv_PurchaseInDtl as
select OperateDtl_ID, OperateMst_ID, Material_ID, Record_Number, Material_No, Material_Name,
       Unit_Name, Color, Spec, Qty, Price, Amount, Order_No, Remark
  from uv_DocumentLine
 where Code_Type = 'GS';

create or replace view uv_PurchaseInFull as
select OperateMst_ID, Department_ID, Customer_ID, Is_Hung, Flow_No, Operate_No, Operate_Date,
       Operate_Type, Customer_No, Customer_Name, Discount, Is_Cash, Original_No, Operator,
       OperateDtl_ID, Material_ID, Record_Number, Material_No, Material_Name, Unit_Name,
       Color, Spec, Qty, Price, Amount, Order_No, Remark, Department_Name, Creator, Create_Time
  from uv_DocumentFull
 where Code_Type = 'GS';

insert into ColumnTranslate (Object_Name, Column_Name, Show_Name) values
    ('PurchaseIn', 'Operate_No',      '单据号'),
    ('PurchaseIn', 'Operate_Date',    '单据日期'),
    ('PurchaseIn', 'Operate_Type',    '业务类型'),
    ('PurchaseIn', 'Customer_No',     '供应商编码'),
    ('PurchaseIn', 'Customer_Name',   '供应商名称'),
    ('PurchaseIn', 'Discount',        '折扣(%)'),
    ('PurchaseIn', 'This_Amount',     '折后金额'),
    ('PurchaseIn', 'Is_Cash',         '现结'),
    ('PurchaseIn', 'Original_No',     '原始单号'),
    ('PurchaseIn', 'Operator',        '经手人'),
    ('PurchaseIn', 'Department_Name', '仓库'),
    ('PurchaseIn', 'Creator',         '制单人'),
    ('PurchaseIn', 'Create_Time',     '制单时间'),
    ('PurchaseIn', 'Material_No',     '商品编码'),
    ('PurchaseIn', 'Material_Name',   '商品名称'),
    ('PurchaseIn', 'Unit_Name',       '单位'),
    ('PurchaseIn', 'Color',           '颜色'),
    ('PurchaseIn', 'Spec',            '规格'),
    ('PurchaseIn', 'Qty',             '数量'),
    ('PurchaseIn', 'Price',           '价格'),
    ('PurchaseIn', 'Amount',          '金额'),
    ('PurchaseIn', 'Order_No',        '订单号'),
    ('PurchaseIn', 'Remark',          '备注');
