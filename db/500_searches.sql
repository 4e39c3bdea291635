-- Views of the document searches: per kind of document a master view (one row per document),
-- a detail view (its lines) and a full view (one row per line with the header's columns).
-- A document's kind is its Code_Type.

-- Purchase receipts (GS): hung and posted ones; the searches filter on Is_Hung.
create or replace view uv_PurchaseInMst as
select m.OperateMst_ID, m.Department_ID, m.Customer_ID, m.Is_Hung, m.Flow_No,
       m.Operate_No, m.Operate_Date, m.Operate_Type,
       c.Customer_No, c.Customer_Name,
       coalesce(t.Qty, 0) as Qty, coalesce(t.Amount, 0) as Amount,
       m.Discount, udf_ThisAmount(m.OperateMst_ID) as This_Amount,
       m.Is_Cash, m.Original_No, m.Operator, m.Remark,
       d.Department_Name, m.Creator, m.Create_Time
  from OperateMst m
  left join Customer c on c.Customer_ID = m.Customer_ID
  left join Department d on d.Department_ID = m.Department_ID
  left join (select l.OperateMst_ID, sum(l.Qty) as Qty, sum(l.Amount) as Amount
               from OperateDtl l
              group by l.OperateMst_ID) t on t.OperateMst_ID = m.OperateMst_ID
 where m.Code_Type = 'GS';

create or replace view uv_PurchaseInDtl as
select l.OperateDtl_ID, l.OperateMst_ID, l.Material_ID, l.Record_Number,
       mt.Material_No, mt.Material_Name, u.Unit_Name, l.Color, l.Spec,
       l.Qty, l.Price, l.Amount, l.Order_No, l.Remark
  from OperateDtl l
  join OperateMst m on m.OperateMst_ID = l.OperateMst_ID
  left join Material mt on mt.Material_ID = l.Material_ID
  left join Unit u on u.Unit_ID = l.Unit_ID
 where m.Code_Type = 'GS';

create or replace view uv_PurchaseInFull as
select m.OperateMst_ID, m.Department_ID, m.Customer_ID, m.Is_Hung, m.Flow_No,
       m.Operate_No, m.Operate_Date, m.Operate_Type,
       c.Customer_No, c.Customer_Name, m.Discount, m.Is_Cash, m.Original_No, m.Operator,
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
 where m.Code_Type = 'GS';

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
