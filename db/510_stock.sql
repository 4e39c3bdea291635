-- Current stock list and stock alarm: captions of the stock columns (object 'Store').
-- The rows come from uv_Store (120_lookups.sql).
insert into ColumnTranslate (Object_Name, Column_Name, Show_Name) values
    ('Store', 'Material_No',   '产品编码'),
    ('Store', 'Material_Name', '产品名称'),
    ('Store', 'Color',         '颜色'),
    ('Store', 'Spec',          '规格'),
    ('Store', 'Unit_Name',     '单位'),
    ('Store', 'Qty',           '库存数量'),
    ('Store', 'Price',         '成本价'),
    ('Store', 'Amount',        '库存金额'),
    ('Store', 'Sale_Amount',   '零售金额'),
    ('Store', 'Profit',        '预计毛利'),
    ('Store', 'Least_Qty',     '最低库存'),
    ('Store', 'Most_Qty',      '最高库存');
