-- Views of the stock-in (RK) and stock-out (CK) searches: a master view (one row per document),
-- a detail view (its lines) and a full view (one row per line with the header's columns).

create or replace view uv_StoreInMst as
select m.OperateMst_ID, m.Department_ID, m.Is_Hung, m.Flow_No,
       m.Operate_No, m.Operate_Date, m.Operate_Type,
       coalesce(t.Qty, 0) as Qty, coalesce(t.Amount, 0) as Amount,
       m.Operator, m.Remark, d.Department_Name, m.Creator, m.Create_Time
  from OperateMst m
  left join Department d on d.Department_ID = m.Department_ID
  left join (select l.OperateMst_ID, sum(l.Qty) as Qty, sum(l.Amount) as Amount
               from OperateDtl l
              group by l.OperateMst_ID) t on t.OperateMst_ID = m.OperateMst_ID
 where m.Code_Type = 'RK';

create or replace view uv_StoreInDtl as
select l.OperateDtl_ID, l.OperateMst_ID, l.Material_ID, l.Record_Number,
       mt.Material_No, mt.Material_Name, u.Unit_Name, l.Color, l.Spec,
       l.Qty, l.Price, l.Amount, l.Remark
  from OperateDtl l
  join OperateMst m on m.OperateMst_ID = l.OperateMst_ID
  left join Material mt on mt.Material_ID = l.Material_ID
  left join Unit u on u.Unit_ID = l.Unit_ID
 where m.Code_Type = 'RK';

create or replace view uv_StoreInFull as
select m.OperateMst_ID, m.Department_ID, m.Is_Hung, m.Flow_No,
       m.Operate_No, m.Operate_Date, m.Operate_Type, m.Operator,
       l.OperateDtl_ID, l.Material_ID, l.Record_Number,
       mt.Material_No, mt.Material_Name, u.Unit_Name, l.Color, l.Spec,
       l.Qty, l.Price, l.Amount, l.Remark,
       d.Department_Name, m.Creator, m.Create_Time
  from OperateMst m
  join OperateDtl l on l.OperateMst_ID = m.OperateMst_ID
  left join Department d on d.Department_ID = m.Department_ID
  left join Material mt on mt.Material_ID = l.Material_ID
  left join Unit u on u.Unit_ID = l.Unit_ID
 where m.Code_Type = 'RK';

insert into ColumnTranslate (Object_Name, Column_Name, Show_Name) values
    ('StoreIn', 'Operate_No',      '入库单号'),
    ('StoreIn', 'Operate_Date',    '入库日期'),
    ('StoreIn', 'Operate_Type',    '入库类别'),
    ('StoreIn', 'Operator',        '业务员'),
    ('StoreIn', 'Department_Name', '仓库'),
    ('StoreIn', 'Creator',         '制单人'),
    ('StoreIn', 'Create_Time',     '制单时间'),
    ('StoreIn', 'Material_No',     '商品编码'),
    ('StoreIn', 'Material_Name',   '商品名称'),
    ('StoreIn', 'Unit_Name',       '单位'),
    ('StoreIn', 'Color',           '颜色'),
    ('StoreIn', 'Spec',            '规格'),
    ('StoreIn', 'Qty',             '数量'),
    ('StoreIn', 'Price',           '价格'),
    ('StoreIn', 'Amount',          '金额'),
    ('StoreIn', 'Remark',          '备注');

create or replace view uv_StoreOutMst as
select m.OperateMst_ID, m.Department_ID, m.Is_Hung, m.Flow_No,
       m.Operate_No, m.Operate_Date, m.Operate_Type,
       coalesce(t.Qty, 0) as Qty, coalesce(t.Amount, 0) as Amount,
       m.Operator, m.Remark, d.Department_Name, m.Creator, m.Create_Time
  from OperateMst m
  left join Department d on d.Department_ID = m.Department_ID
  left join (select l.OperateMst_ID, sum(l.Qty) as Qty, sum(l.Amount) as Amount
               from OperateDtl l
              group by l.OperateMst_ID) t on t.OperateMst_ID = m.OperateMst_ID
 where m.Code_Type = 'CK';

create or replace view uv_StoreOutDtl as
select l.OperateDtl_ID, l.OperateMst_ID, l.Material_ID, l.Record_Number,
       mt.Material_No, mt.Material_Name, u.Unit_Name, l.Color, l.Spec,
       l.Qty, l.Price, l.Amount, l.Remark
  from OperateDtl l
  join OperateMst m on m.OperateMst_ID = l.OperateMst_ID
  left join Material mt on mt.Material_ID = l.Material_ID
  left join Unit u on u.Unit_ID = l.Unit_ID
 where m.Code_Type = 'CK';

create or replace view uv_StoreOutFull as
select m.OperateMst_ID, m.Department_ID, m.Is_Hung, m.Flow_No,
       m.Operate_No, m.Operate_Date, m.Operate_Type, m.Operator,
       l.OperateDtl_ID, l.Material_ID, l.Record_Number,
       mt.Material_No, mt.Material_Name, u.Unit_Name, l.Color, l.Spec,
       l.Qty, l.Price, l.Amount, l.Remark,
       d.Department_Name, m.Creator, m.Create_Time
  from OperateMst m
  join OperateDtl l on l.OperateMst_ID = m.OperateMst_ID
  left join Department d on d.Department_ID = m.Department_ID
  left join Material mt on mt.Material_ID = l.Material_ID
  left join Unit u on u.Unit_ID = l.Unit_ID
 where m.Code_Type = 'CK';

insert into ColumnTranslate (Object_Name, Column_Name, Show_Name) values
    ('StoreOut', 'Operate_No',      '出库单号'),
    ('StoreOut', 'Operate_Date',    '出库日期'),
    ('StoreOut', 'Operate_Type',    '出库类别'),
    ('StoreOut', 'Operator',        '业务员'),
    ('StoreOut', 'Department_Name', '仓库'),
    ('StoreOut', 'Creator',         '制单人'),
    ('StoreOut', 'Create_Time',     '制单时间'),
    ('StoreOut', 'Material_No',     '商品编码'),
    ('StoreOut', 'Material_Name',   '商品名称'),
    ('StoreOut', 'Unit_Name',       '单位'),
    ('StoreOut', 'Color',           '颜色'),
    ('StoreOut', 'Spec',            '规格'),
    ('StoreOut', 'Qty',             '数量'),
    ('StoreOut', 'Price',           '价格'),
    ('StoreOut', 'Amount',          '金额'),
    ('StoreOut', 'Remark',          '备注');
