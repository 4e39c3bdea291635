-- Views of the sale delivery searches: wholesale deliveries and checkout sales (XF) of every
-- state; the searches filter on Is_Hung. Checkout sales carry the retail customer.

create or replace view uv_SaleOutMst as
select m.OperateMst_ID, m.Department_ID, m.Customer_ID, m.Is_Hung, m.Flow_No,
       m.Operate_No, m.Operate_Date, m.Operate_Type,
       c.Customer_No, c.Customer_Name,
       coalesce(t.Qty, 0) as Qty, coalesce(t.Amount, 0) as Amount,
       m.Discount, udf_ThisAmount(m.OperateMst_ID) as This_Amount,
       m.Is_Cash, m.Wholesale_Type, m.Original_No, m.Operator, m.Remark,
       d.Department_Name, m.Creator, m.Create_Time
  from OperateMst m
  left join Customer c on c.Customer_ID = m.Customer_ID
  left join Department d on d.Department_ID = m.Department_ID
  left join (select l.OperateMst_ID, sum(l.Qty) as Qty, sum(l.Amount) as Amount
               from OperateDtl l
              group by l.OperateMst_ID) t on t.OperateMst_ID = m.OperateMst_ID
 where m.Code_Type = 'XF';

create or replace view uv_SaleOutDtl as
select l.OperateDtl_ID, l.OperateMst_ID, l.Material_ID, l.Record_Number,
       mt.Material_No, mt.Material_Name, u.Unit_Name, l.Color, l.Spec,
       l.Qty, l.Price, l.Amount, l.Order_No, l.Remark
  from OperateDtl l
  join OperateMst m on m.OperateMst_ID = l.OperateMst_ID
  left join Material mt on mt.Material_ID = l.Material_ID
  left join Unit u on u.Unit_ID = l.Unit_ID
 where m.Code_Type = 'XF';

create or replace view uv_SaleOutFull as
select m.OperateMst_ID, m.Department_ID, m.Customer_ID, m.Is_Hung, m.Flow_No,
       m.Operate_No, m.Operate_Date, m.Operate_Type,
       c.Customer_No, c.Customer_Name, m.Discount, m.Is_Cash, m.Wholesale_Type, m.Original_No, m.Operator,
       l.OperateDtl_ID, l.Material_ID, l.Record_Number,
       mt.Material_No, mt.Material_Name, u.Unit_Name, l.Color, l.Spec,
       l.Qty, l.Price, l.Amount, l.Order_No, l.Remark,
       d.Department_Name, m.Creator, m.Create_Time
  from OperateMst m
  join OperateDtl l on l.OperateMst_ID = m.OperateMst_ID
  left join Customer c on c.Customer_ID = m.Customer_ID
  left join Department d on d.Department_ID = m.Department_ID
  left join Material mt on mt.Material_ID = l.Material_ID
  left join Unit u on u.Unit_ID = l.Unit_ID
 where m.Code_Type = 'XF';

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
