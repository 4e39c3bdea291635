-- Views of the sale delivery searches: wholesale deliveries and checkout sales (XF) of every
-- state; the searches filter on Is_Hung. Checkout sales carry the retail customer.

create or replace view uv_SaleOutMst as
select OperateMst_ID, Department_ID, Customer_ID, Is_Hung, Flow_No, Operate_No, Operate_Date,
       Operate_Type, Customer_No, Customer_Name, Qty, Amount, Discount, This_Amount, Is_Cash,
       Wholesale_Type, Original_No, Operator, Remark, Department_Name, Creator, Create_Time
  from uv_DocumentHead
 where Code_Type = 'XF';

create or replace view uv_SaleOutDtl as
select OperateDtl_ID, OperateMst_ID, Material_ID, Record_Number, Material_No, Material_Name,
       Unit_Name, Color, Spec, Qty, Price, Amount, Order_No, Remark
  from uv_DocumentLine
 where Code_Type = 'XF';

create or replace view uv_SaleOutFull as
select OperateMst_ID, Department_ID, Customer_ID, Is_Hung, Flow_No, Operate_No, Operate_Date,
       Operate_Type, Customer_No, Customer_Name, Discount, Is_Cash, Wholesale_Type,
       Original_No, Operator, OperateDtl_ID, Material_ID, Record_Number, Material_No,
       Material_Name, Unit_Name, Color, Spec, Qty, Price, Amount, Order_No, Remark,
       Department_Name, Creator, Create_Time
  from uv_DocumentFull
 where Code_Type = 'XF';

insert into ColumnTranslate (Object_Name, Column_Name, Show_Name) values
    ('SaleOut', 'Operate_No',      '单据号'),
    ('SaleOut', 'Operate_Date',    '发货日期'),
    ('SaleOut', 'Operate_Type',    '业务类型'),
    ('SaleOut', 'Customer_No',     '客户编号'),
    ('SaleOut', 'Customer_Name',   '客户名称'),
    ('SaleOut', 'Discount',        '折扣(%)'),
    ('SaleOut', 'This_Amount',     '折后金额'),
    ('SaleOut', 'Is_Cash',         '现结'),
    ('SaleOut', 'Wholesale_Type',  '批发类别'),
    ('SaleOut', 'Original_No',     '原始单号'),
    ('SaleOut', 'CustNote_No',     '客户单号'),
    ('SaleOut', 'Operator',        '业务员'),
    ('SaleOut', 'Department_Name', '仓库'),
    ('SaleOut', 'Creator',         '制单人'),
    ('SaleOut', 'Create_Time',     '制单时间'),
    ('SaleOut', 'Material_No',     '商品编码'),
    ('SaleOut', 'Material_Name',   '商品名称'),
    ('SaleOut', 'Unit_Name',       '单位'),
    ('SaleOut', 'Color',           '颜色'),
    ('SaleOut', 'Spec',            '规格'),
    ('SaleOut', 'Qty',             '数量'),
    ('SaleOut', 'Price',           '价格'),
    ('SaleOut', 'Amount',          '金额'),
    ('SaleOut', 'Order_No',        '订单号'),
    ('SaleOut', 'Remark',          '备注');
